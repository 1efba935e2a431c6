# Warnings and sanitizers shared by every C++ target of the project.
# Targets opt in with tarvel_target_defaults(<target>).

set(TARVEL_WARNINGS
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)

# GCC 12 at -O2/-O3 reports -Wrestrict inside libstdc++'s own std::string code (GCC bug
# 105329); the warning points at the standard library, never at our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND TARVEL_WARNINGS -Wno-restrict)
endif()

# Clang flags libstdc++ 12's own use of std::get_temporary_buffer (deprecated in C++23) inside
# std::stable_sort as if it were ours. Deprecated calls of our own are still errors in the GCC
# builds (release, ThreadSanitizer, Windows).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(APPEND TARVEL_WARNINGS -Wno-deprecated-declarations)
endif()

# In a build that compiles several sources as one unit, GCC takes every source but the first for
# a header and warns when a type of its own (in an unnamed namespace) is part of another; in a
# source that is only as private as intended.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_UNITY_BUILD)
  list(APPEND TARVEL_WARNINGS -Wno-subobject-linkage)
endif()

if(TARVEL_SANITIZE)
  add_compile_options(-fsanitize=${TARVEL_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${TARVEL_SANITIZE})
endif()

# Coverage feedback for libFuzzer in every library the fuzz targets link.
if(TARVEL_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

function(tarvel_target_defaults target)
  target_compile_options(${target} PRIVATE ${TARVEL_WARNINGS})
  if(TARVEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
