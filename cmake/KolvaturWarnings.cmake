# kolvatur_warnings(<target>)
# The compiler's common warnings for a target's own sources. Warnings only: a
# new compiler's new warning must not break the build.
function(kolvatur_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  endif()
endfunction()
