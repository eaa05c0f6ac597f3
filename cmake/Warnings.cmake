# KELVO_WERROR (on in the ci preset) turns every warning into an error, so none lands.
option(KELVO_WERROR "Treat warnings as errors" OFF)

function(kelvo_warnings target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Werror=return-type -Werror=format-security>)
  if(KELVO_WERROR)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
  endif()
endfunction()
