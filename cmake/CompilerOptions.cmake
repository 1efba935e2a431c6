# Warnings and sanitizers shared by every C++ target of the project.
# Targets opt in with tarvel_target_defaults(<target>).

set(TARVEL_WARNINGS
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)

if(TARVEL_SANITIZE)
  add_compile_options(-fsanitize=${TARVEL_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${TARVEL_SANITIZE})
endif()

function(tarvel_target_defaults target)
  target_compile_options(${target} PRIVATE ${TARVEL_WARNINGS})
  if(TARVEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
