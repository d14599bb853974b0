# The Qt desktop program (filled in by the GUI work).
