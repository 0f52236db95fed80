# Warning flags for first-party targets only; third-party C sources (tree-sitter and
# its grammars) are compiled without them.
add_library(quillspan_warnings INTERFACE)
target_compile_options(quillspan_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wcast-align -Wunused -Wnull-dereference
  -Wimplicit-fallthrough -Wmisleading-indentation
  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual>)
# g++ only: clang does not know these.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(quillspan_warnings INTERFACE -Wduplicated-cond -Wlogical-op)
endif()
if(QUILLSPAN_WERROR)
  target_compile_options(quillspan_warnings INTERFACE -Werror)
endif()
