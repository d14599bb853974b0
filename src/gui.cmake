# The Qt desktop program: the windows, their dialogs and QtUi, over the command layer.
find_package(Qt6 REQUIRED COMPONENTS Gui Widgets Multimedia)

# Everything the program puts beside its executable lands in one folder, so that the
# executable finds its help documents there when run from the build tree.
set(BREVIK_APP_DIR ${CMAKE_CURRENT_BINARY_DIR}/app)
set(BREVIK_GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated/app)
file(MAKE_DIRECTORY ${BREVIK_APP_DIR} ${BREVIK_GENERATED_DIR})

# Build-time tools run under the sanitizers when the build has them; the leak check is off for
# them, as fontconfig keeps its caches until exit. They are tools, not the product.
set(BREVIK_TOOL_ENV ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0)

# The About picture and the icon, painted by our own code.
add_executable(brevik_draw_pictures app/art/draw_pictures.cpp)
target_link_libraries(brevik_draw_pictures PRIVATE Qt6::Gui)
set(BREVIK_ABOUT_PICTURE ${BREVIK_GENERATED_DIR}/about_picture.png)
set(BREVIK_ICON ${BREVIK_GENERATED_DIR}/brevik.png)
add_custom_command(
  OUTPUT ${BREVIK_ABOUT_PICTURE} ${BREVIK_ICON}
  COMMAND ${BREVIK_TOOL_ENV} $<TARGET_FILE:brevik_draw_pictures>
          ${BREVIK_ABOUT_PICTURE} ${BREVIK_ICON}
  DEPENDS brevik_draw_pictures
  COMMENT "Painting the About picture and the icon"
  VERBATIM)

# The user manual, Brevik.pdf, beside the executable.
add_executable(brevik_make_manual app/manual/make_manual.cpp)
target_link_libraries(brevik_make_manual PRIVATE Qt6::Gui)
set(BREVIK_MANUAL ${BREVIK_APP_DIR}/Brevik.pdf)
add_custom_command(
  OUTPUT ${BREVIK_MANUAL}
  COMMAND ${BREVIK_TOOL_ENV} $<TARGET_FILE:brevik_make_manual>
          ${PROJECT_SOURCE_DIR}/docs/manual.md ${BREVIK_MANUAL}
  DEPENDS brevik_make_manual ${PROJECT_SOURCE_DIR}/docs/manual.md
  COMMENT "Rendering the user manual"
  VERBATIM)
add_custom_target(brevik_manual ALL DEPENDS ${BREVIK_MANUAL})

# The windows, as a library: the program and the widget tests build the same ones.
add_library(brevik_gui STATIC
  app/main_window.cpp
  app/qt_ui.cpp
  app/about_box.cpp
  codec/sample_rate_dialog.cpp
  codec/prepare_dialog.cpp
  eprom/vastbank_dialog.cpp
  slots/slot_overview_window.cpp
)
set_target_properties(brevik_gui PROPERTIES AUTOMOC ON)
target_include_directories(brevik_gui PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_link_libraries(brevik_gui PUBLIC brevik_core Qt6::Widgets PRIVATE Qt6::Multimedia)
# Without Qt's lower-case keywords: "slots" and "signals" are plain names in the command
# layer and its tests.
target_compile_definitions(brevik_gui PUBLIC QT_NO_KEYWORDS)
qt_add_resources(brevik_gui brevik_pictures
  PREFIX /brevik
  BASE ${BREVIK_GENERATED_DIR}
  FILES ${BREVIK_ABOUT_PICTURE} ${BREVIK_ICON})

add_executable(brevik app/main.cpp)
target_include_directories(brevik PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_link_libraries(brevik PRIVATE brevik_gui)
set_target_properties(brevik PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${BREVIK_APP_DIR})
add_dependencies(brevik brevik_manual)

install(TARGETS brevik RUNTIME DESTINATION bin)
# Help > User Manual PDF opens the manual from the executable's own folder.
install(FILES ${BREVIK_MANUAL} DESTINATION bin)
install(FILES app/brevik.desktop DESTINATION share/applications)
install(FILES ${BREVIK_ICON} DESTINATION share/icons/hicolor/256x256/apps)
