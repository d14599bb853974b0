# Widget tests of the Qt desktop program (filled in by the GUI work).
