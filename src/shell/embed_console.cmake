# Packs the built console (console/dist) into the executable as a compressed GResource.
# The console is built first (scripts/build-release runs `npm run build` before cmake);
# the file list is re-read on every build, so a rebuilt console is picked up.
set(TARVEL_CONSOLE_DIST "${PROJECT_SOURCE_DIR}/console/dist" CACHE PATH "Built console to embed in the desktop program")

# The control-plane base URL the console is built with (`VITE_TARVEL_API_BASE` when the console
# is built, else the console's default). The program's content security policy lets the console
# connect to that origin, so set the same value here when building both.
if(DEFINED ENV{VITE_TARVEL_API_BASE} AND NOT "$ENV{VITE_TARVEL_API_BASE}" STREQUAL "")
  set(console_api_base_default "$ENV{VITE_TARVEL_API_BASE}")
else()
  set(console_api_base_default "http://localhost:4200/api/v1")
endif()
set(TARVEL_CONSOLE_API_BASE "${console_api_base_default}" CACHE STRING
    "Control-plane base URL the embedded console was built with")

find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)

set(console_source_dir "${TARVEL_CONSOLE_DIST}")
file(GLOB_RECURSE console_files CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE "${TARVEL_CONSOLE_DIST}"
     "${TARVEL_CONSOLE_DIST}/*")
if(NOT console_files)
  # Without a built console the program still starts and says what is missing instead of
  # showing a blank window.
  message(WARNING "No built console in ${TARVEL_CONSOLE_DIST}: run `npm run build` first. "
                  "The desktop program will show a notice instead of the console.")
  set(console_source_dir "${CMAKE_CURRENT_BINARY_DIR}/console-missing")
  file(WRITE "${console_source_dir}/index.html"
       "<!doctype html><meta charset=\"utf-8\"><title>Tarvel Buyer Cluster</title>"
       "<body style=\"font-family:sans-serif;padding:2em\"><h1>The console was not built</h1>"
       "<p>This program was built without console/dist. Run <code>npm run build</code> "
       "and build the program again (scripts/build-release does both).</p></body>\n")
  set(console_files index.html)
endif()

set(console_xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"/com/tarvel/buyer-cluster/console\">\n")
set(console_deps)
foreach(file IN LISTS console_files)
  string(REPLACE "&" "&amp;" escaped "${file}")
  string(REPLACE "<" "&lt;" escaped "${escaped}")
  string(APPEND console_xml "    <file compressed=\"true\">${escaped}</file>\n")
  list(APPEND console_deps "${console_source_dir}/${file}")
endforeach()
string(APPEND console_xml "  </gresource>\n</gresources>\n")
file(CONFIGURE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/console.gresource.xml" CONTENT "${console_xml}")

add_custom_command(
  OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/console_resources.c"
  COMMAND ${GLIB_COMPILE_RESOURCES} --sourcedir "${console_source_dir}" --generate-source
          --c-name tarvel_console --target "${CMAKE_CURRENT_BINARY_DIR}/console_resources.c"
          "${CMAKE_CURRENT_BINARY_DIR}/console.gresource.xml"
  DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/console.gresource.xml" ${console_deps}
  COMMENT "Packing the console into the desktop program"
  VERBATIM)
# Generated code: built without the project's warning set.
add_library(tarvel_console_resources OBJECT "${CMAKE_CURRENT_BINARY_DIR}/console_resources.c")
target_link_libraries(tarvel_console_resources PRIVATE PkgConfig::SHELL_GUI)
