# The files that Debian's policy wants in /usr/share/doc/<package>: the
# licence as a machine-readable copyright file, made from LICENSE so that the
# text is kept in one place, and the changelog, compressed without a time
# stamp so that the same sources give the same package.

file(READ ${PROJECT_SOURCE_DIR}/LICENSE zelvorn_licence)
# The copyright line goes into the Copyright field; what follows it is the
# licence, each line indented by one space and a blank line written as " .".
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)\n" zelvorn_copyright_line "${zelvorn_licence}")
set(zelvorn_copyright_holder "${CMAKE_MATCH_1}")
string(FIND "${zelvorn_licence}" "${zelvorn_copyright_line}" zelvorn_licence_start)
string(LENGTH "${zelvorn_copyright_line}" zelvorn_copyright_length)
math(EXPR zelvorn_licence_start "${zelvorn_licence_start} + ${zelvorn_copyright_length}")
string(SUBSTRING "${zelvorn_licence}" ${zelvorn_licence_start} -1 zelvorn_licence_text)
string(STRIP "${zelvorn_licence_text}" zelvorn_licence_text)
string(REGEX REPLACE "\n\n" "\n.\n" zelvorn_licence_text "${zelvorn_licence_text}")
string(REGEX REPLACE "\n" "\n " zelvorn_licence_text "${zelvorn_licence_text}")
file(WRITE ${PROJECT_BINARY_DIR}/debian/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}

Files: *
Copyright: ${zelvorn_copyright_holder}
License: Expat
 ${zelvorn_licence_text}
")

add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
  COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/doc/changelog > ${PROJECT_BINARY_DIR}/debian/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/doc/changelog
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)

install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
  DESTINATION ${ZELVORN_DOC_DIR})
