# The standard headers nearly every source of the platform and application libraries includes, parsed
# once per library instead of once per source: with the sanitizer build most of a small source's compile
# time is spent in them. The speech and sensor libraries keep plain builds (their C-style sources
# include little of the standard library). Off until measured on the two-core CI.
option(KELVO_PCH "Precompiled standard headers for kelvo_platform and kelvo_app" OFF)

function(kelvo_precompiled_headers target)
  if(KELVO_PCH)
    target_precompile_headers(${target} PRIVATE
      <algorithm> <cmath> <cstdint> <cstdio> <functional> <map> <memory> <optional> <string> <string_view>
      <utility> <variant> <vector>)
  endif()
endfunction()
