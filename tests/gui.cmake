# Widget tests: the real windows under the offscreen platform, with the scripted Ui answering
# everything modal.
find_package(Qt6 REQUIRED COMPONENTS Test)

# QApplication and the font set-up before any test; see widget_test_main.cpp.
add_library(brevik_widget_test_main OBJECT app/widget_test_main.cpp)
target_link_libraries(brevik_widget_test_main PRIVATE brevik_gui GTest::gtest)

function(brevik_widget_test name)
  add_executable(${name} ${ARGN})
  target_include_directories(${name} PRIVATE ${PROJECT_BINARY_DIR}/src/generated)
  target_link_libraries(${name} PRIVATE brevik_widget_test_main brevik_gui brevik_test_support
                        Qt6::Test GTest::gtest)
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8"
    DISCOVERY_TIMEOUT 60)
endfunction()

brevik_widget_test(test_main_window_widget app/main_window_widget_test.cpp)
brevik_widget_test(test_about_box_widget app/about_box_widget_test.cpp)
brevik_widget_test(test_qt_ui_widget app/qt_ui_widget_test.cpp)
brevik_widget_test(test_sample_rate_dialog_widget codec/sample_rate_dialog_widget_test.cpp)
brevik_widget_test(test_vastbank_dialog_widget eprom/vastbank_dialog_widget_test.cpp)
brevik_widget_test(test_prepare_dialog_widget codec/prepare_dialog_widget_test.cpp)
brevik_widget_test(test_slot_overview_window_widget slots/slot_overview_window_widget_test.cpp)
