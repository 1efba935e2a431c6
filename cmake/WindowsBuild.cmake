# What the Windows cross build needs beyond the Linux one. Only the core, its unit tests,
# tarvel-session and (when asked for) the session benchmark are built there; the desktop
# program and the simulator stay Linux-only.

set(TARVEL_BUILD_SHELL OFF CACHE BOOL "" FORCE)
set(TARVEL_BUILD_SIMULATOR OFF CACHE BOOL "" FORCE)

# Windows 10 or later (thread descriptions, precise clock); wide Win32 calls throughout.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX
                        WIN32_LEAN_AND_MEAN)
# No MinGW runtime DLLs to ship or to find under Wine.
add_link_options(-static)

# nlohmann/json is header-only: take just its headers from the host, never the rest of
# /usr/include, which belongs to the Linux C library.
set(TARVEL_JSON_STAGE ${CMAKE_BINARY_DIR}/third_party/include)
file(COPY /usr/include/nlohmann DESTINATION ${TARVEL_JSON_STAGE})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
                      INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${TARVEL_JSON_STAGE}
                      INTERFACE_INCLUDE_DIRECTORIES ${TARVEL_JSON_STAGE})
set(nlohmann_json_FOUND TRUE)

# GoogleTest has no mingw package; Debian ships its sources, built here with the project.
if(TARVEL_BUILD_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
