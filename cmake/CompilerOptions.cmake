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
