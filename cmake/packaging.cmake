# What a desktop and a Debian system expect beside the two programs: the menu
# entry and the software-centre metadata, the budget file type, the theme
# icons, the manual pages (made from the programs' own --help), the bash
# completion of strovel-report and the package's documents; then the Debian
# package itself (cpack -G DEB, or the package target).
#
# Included from the top-level CMakeLists.txt once both programs are defined.

# The id under which desktops, software centres and the window know the
# editor: the name of its desktop entry and the id of its metainfo. It never
# changes, or menus and file associations lose the program.
set(STROVEL_APP_ID org.strovel.StrovelEditor)

set(STROVEL_PACKAGE_MAINTAINER "Strovel Editor developers <strovel-editor@example.org>"
    CACHE STRING "Maintainer of the Debian package and of its changelog (Name <address>)")
set(STROVEL_HOMEPAGE "https://strovel-editor.example.org/"
    CACHE STRING "Home page named by the package, the metainfo and the copyright file")
set(STROVEL_SCREENSHOT_URL "https://strovel-editor.example.org/docs/"
    CACHE STRING "Web folder where the pictures of docs/ are published, for software centres")
set(STROVEL_LICENSE "LicenseRef-proprietary"
    CACHE STRING "SPDX licence expression of the program, for the metainfo and the copyright file")
set(STROVEL_LICENSE_FILE ""
    CACHE FILEPATH "Text of the licence, copied into the package's copyright file")

set(STROVEL_PACKAGE_NAME strovel-editor)
set(STROVEL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${STROVEL_PACKAGE_NAME})
set(STROVEL_PACKAGE_FILES ${PROJECT_BINARY_DIR}/package-files)
file(MAKE_DIRECTORY ${STROVEL_PACKAGE_FILES})

# --- releases -----------------------------------------------------------------
# The changelog is the one list of releases: the metainfo's <releases> and the
# manual pages' date are read from it, and a test checks that its latest entry
# is the version of project().
set(STROVEL_CHANGELOG ${PROJECT_SOURCE_DIR}/resources/package/changelog.in)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${STROVEL_CHANGELOG})

function(strovel_xml_text text out)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(strovel_read_releases)
    file(READ ${STROVEL_CHANGELOG} changelog)
    # one list element per line, the text's own semicolons kept apart
    string(REPLACE ";" "<semicolon>" changelog "${changelog}")
    string(REPLACE "\n" ";" lines "${changelog}")
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    set(releases "")
    set(version "")
    set(latest_version "")
    set(latest_date "")
    set(items "")
    set(item "")
    foreach(line IN LISTS lines)
        string(REPLACE "<semicolon>" ";" line "${line}")
        if(line MATCHES "^${STROVEL_PACKAGE_NAME} \\(([^)]+)\\)")
            set(version "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^  \\* (.*)")
            if(NOT item STREQUAL "")
                list(APPEND items "${item}")
            endif()
            set(item "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^    (.*)" AND NOT item STREQUAL "")
            string(APPEND item " ${CMAKE_MATCH_1}")
        elseif(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
            if(NOT item STREQUAL "")
                list(APPEND items "${item}")
            endif()
            list(FIND months "${CMAKE_MATCH_2}" month)
            if(month LESS 0 OR version STREQUAL "")
                message(FATAL_ERROR "${STROVEL_CHANGELOG}: cannot read the entry: ${line}")
            endif()
            math(EXPR month "${month} + 1")
            string(LENGTH "${CMAKE_MATCH_1}" day_digits)
            set(day "${CMAKE_MATCH_1}")
            if(day_digits EQUAL 1)
                set(day "0${day}")
            endif()
            if(month LESS 10)
                set(month "0${month}")
            endif()
            set(date "${CMAKE_MATCH_3}-${month}-${day}")
            if(latest_version STREQUAL "")
                set(latest_version "${version}")
                set(latest_date "${date}")
            endif()
            string(APPEND releases
                "    <release version=\"${version}\" date=\"${date}\">\n"
                "      <description>\n        <ul>\n")
            foreach(entry IN LISTS items)
                strovel_xml_text("${entry}" entry)
                string(APPEND releases "          <li>${entry}</li>\n")
            endforeach()
            string(APPEND releases "        </ul>\n      </description>\n    </release>\n")
            set(version "")
            set(items "")
            set(item "")
        endif()
    endforeach()
    if(latest_version STREQUAL "")
        message(FATAL_ERROR "${STROVEL_CHANGELOG} holds no release")
    endif()
    string(REGEX REPLACE "\n$" "" releases "${releases}")
    set(STROVEL_METAINFO_RELEASES "${releases}" PARENT_SCOPE)
    set(STROVEL_RELEASE_VERSION "${latest_version}" PARENT_SCOPE)
    set(STROVEL_RELEASE_DATE "${latest_date}" PARENT_SCOPE)
endfunction()
strovel_read_releases()

# --- desktop integration ----------------------------------------------------
configure_file(${PROJECT_SOURCE_DIR}/resources/${STROVEL_APP_ID}.metainfo.xml.in
    ${STROVEL_PACKAGE_FILES}/${STROVEL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_SOURCE_DIR}/resources/${STROVEL_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${STROVEL_PACKAGE_FILES}/${STROVEL_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/resources/stroveleditor-mime.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
    RENAME stroveleditor.xml)
# The program's and the file type's icons, where the hicolor theme (the one
# every icon theme falls back to) looks for them.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/hicolor
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${PROJECT_SOURCE_DIR}/resources/completion/strovel-report
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# --- manual pages -------------------------------------------------------------
set(STROVEL_MAN_PAGES "")
foreach(program stroveleditor strovel-report)
    set(page ${STROVEL_PACKAGE_FILES}/${program}.1)
    add_custom_command(OUTPUT ${page} ${page}.gz
        COMMAND sh ${PROJECT_SOURCE_DIR}/docs/man/make-man-page.sh $<TARGET_FILE:${program}>
            ${PROJECT_SOURCE_DIR}/docs/man/${program}.1.in ${page} ${PROJECT_VERSION}
            ${STROVEL_RELEASE_DATE}
        # without the name and time of the file, so that the same page packs
        # the same
        COMMAND gzip -9nkf ${page}
        DEPENDS ${program} ${PROJECT_SOURCE_DIR}/docs/man/make-man-page.sh
            ${PROJECT_SOURCE_DIR}/docs/man/${program}.1.in
        COMMENT "Manual page of ${program}"
        VERBATIM)
    list(APPEND STROVEL_MAN_PAGES ${page}.gz)
endforeach()
install(FILES ${STROVEL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# --- the package's documents ------------------------------------------------
if(STROVEL_LICENSE_FILE)
    file(READ ${STROVEL_LICENSE_FILE} licence)
    string(REGEX REPLACE "\n+$" "" licence "${licence}")
    # a paragraph of the copyright file: every line indented, blank lines as " ."
    string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" licence "${licence}")
    string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" licence "${licence}")
    string(REPLACE "\n" "\n " licence "${licence}")
    set(STROVEL_LICENSE_TEXT " ${licence}")
elseif(STROVEL_LICENSE STREQUAL "LicenseRef-proprietary")
    set(STROVEL_LICENSE_TEXT " No licence is granted: all rights are reserved by the copyright holders.")
else()
    message(WARNING "STROVEL_LICENSE is ${STROVEL_LICENSE}, but STROVEL_LICENSE_FILE names "
        "no licence text for the package's copyright file")
    set(STROVEL_LICENSE_TEXT " The licence text is not part of this build.")
endif()
configure_file(${PROJECT_SOURCE_DIR}/resources/package/copyright.in
    ${STROVEL_PACKAGE_FILES}/copyright @ONLY)
configure_file(${STROVEL_CHANGELOG} ${STROVEL_PACKAGE_FILES}/changelog @ONLY)
add_custom_command(OUTPUT ${STROVEL_PACKAGE_FILES}/changelog.gz
    COMMAND gzip -9nkf ${STROVEL_PACKAGE_FILES}/changelog
    DEPENDS ${STROVEL_PACKAGE_FILES}/changelog
    COMMENT "Compressing the changelog"
    VERBATIM)
add_custom_target(strovel_package_files ALL
    DEPENDS ${STROVEL_MAN_PAGES} ${STROVEL_PACKAGE_FILES}/changelog.gz)
install(FILES ${STROVEL_PACKAGE_FILES}/copyright ${STROVEL_PACKAGE_FILES}/changelog.gz
    DESTINATION ${STROVEL_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/examples/gum_end_gauge_50mm.strovel
    DESTINATION ${STROVEL_DOC_DIR}/examples)

# --- the Debian package -------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${STROVEL_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "Strovel Editor developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${STROVEL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "editor of measurement-uncertainty budgets for dimensional calibration")
set(CPACK_PACKAGE_DESCRIPTION
    "Strovel Editor is a desktop program in which a calibration laboratory
builds the measurement-uncertainty budget of a dimensional (length)
calibration: the equipment with its identifiers and uncertainty
contributors, the measurement conditions and report groups.

For a report group it shows the budget with the combined standard
uncertainty Uc and the expanded uncertainty U for a chosen coverage
probability, the CMC statements over the reporting range, a chart of
Uc and U against length and a Monte Carlo check of U, and exports the
group over the range to CSV or PDF.

The command-line companion strovel-report runs the same reports and
exports in batch.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${STROVEL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${STROVEL_HOMEPAGE})
# the libraries the binaries link, as dpkg-shlibdeps finds them
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Nothing in maintainer scripts: the menu, MIME, icon and manual page caches
# are refreshed by the triggers of desktop-file-utils, shared-mime-info,
# gtk-update-icon-cache and man-db on the folders the files go to.
include(CPack)
