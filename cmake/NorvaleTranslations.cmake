# SPDX-FileCopyrightText: 2026 The Norvale player developers
# SPDX-License-Identifier: MIT

# A program's texts in other languages, with Qt's own tools. lupdate reads the program's sources
# into the catalogues kept in the repository (<catalogue>_<language>.ts), lrelease compiles them,
# and the compiled catalogues are embedded at :/i18n/<catalogue>_<language>.qm, where
# common/translations picks the one for the user's language.
#
#   norvale_translations(<target> CATALOGUE <name> TS_FILES <file>... SOURCES <glob>...)
#
# SOURCES are globbing patterns of the files whose texts the program shows (C++, QML and
# JavaScript). The target <target>_lupdate (and update_translations for every program) brings
# the catalogues up to date with the sources; the catalogue test (tests/l10n) fails while they
# differ. The files found are also listed, one a line, in
# ${CMAKE_BINARY_DIR}/translations/<name>.sources for that test.
function(norvale_translations target)
    cmake_parse_arguments(T "" "CATALOGUE" "TS_FILES;SOURCES" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${T_SOURCES})
    list(SORT sources)
    # No line numbers in the catalogues: they would change with every edit of the sources.
    qt_add_translations(${target}
        TS_FILES ${T_TS_FILES}
        SOURCES ${sources}
        LUPDATE_OPTIONS -locations none -no-obsolete)
    string(JOIN "\n" listed ${sources})
    file(WRITE ${CMAKE_BINARY_DIR}/translations/${T_CATALOGUE}.sources "${listed}\n")
    set_property(GLOBAL APPEND PROPERTY NORVALE_CATALOGUES ${T_CATALOGUE})
    set_property(GLOBAL PROPERTY NORVALE_CATALOGUE_${T_CATALOGUE}_TS ${T_TS_FILES})
endfunction()
