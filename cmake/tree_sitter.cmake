# tree-sitter core and grammars, compiled from the C sources that `npm ci` put under
# node_modules/. Each grammar keeps its package layout so its relative includes resolve.
set(QUILLSPAN_NODE_MODULES "${PROJECT_SOURCE_DIR}/node_modules" CACHE PATH
    "Directory holding the npm-installed tree-sitter sources")
set(_nm "${QUILLSPAN_NODE_MODULES}")
if(NOT EXISTS "${_nm}/tree-sitter/vendor/tree-sitter/lib/src/lib.c")
  message(FATAL_ERROR "tree-sitter sources missing under ${_nm}; run `npm ci --ignore-scripts`")
endif()

add_library(tree_sitter_core STATIC "${_nm}/tree-sitter/vendor/tree-sitter/lib/src/lib.c")
target_include_directories(tree_sitter_core SYSTEM PUBLIC
  "${_nm}/tree-sitter/vendor/tree-sitter/lib/include")
target_include_directories(tree_sitter_core PRIVATE
  "${_nm}/tree-sitter/vendor/tree-sitter/lib/src")
target_compile_definitions(tree_sitter_core PRIVATE _POSIX_C_SOURCE=200112L _DEFAULT_SOURCE)
target_compile_options(tree_sitter_core PRIVATE -w)
set_target_properties(tree_sitter_core PROPERTIES POSITION_INDEPENDENT_CODE ON)

# quillspan_add_grammar(<target> <src dir>) compiles parser.c and, when present, scanner.c.
function(quillspan_add_grammar target src_dir)
  set(_sources "${src_dir}/parser.c")
  if(EXISTS "${src_dir}/scanner.c")
    list(APPEND _sources "${src_dir}/scanner.c")
  endif()
  add_library(${target} STATIC ${_sources})
  target_include_directories(${target} PRIVATE "${src_dir}")
  target_compile_options(${target} PRIVATE -w)
  # The scanners allocate through the library's current allocator, so that the parse guard
  # tracks their state with the rest of the parser's.
  target_compile_definitions(${target} PRIVATE TREE_SITTER_REUSE_ALLOCATOR)
  target_link_libraries(${target} PRIVATE tree_sitter_core)
  set_property(GLOBAL APPEND PROPERTY QUILLSPAN_GRAMMARS ${target})
endfunction()

quillspan_add_grammar(ts_grammar_rust "${_nm}/tree-sitter-rust/src")
quillspan_add_grammar(ts_grammar_python "${_nm}/tree-sitter-python/src")
quillspan_add_grammar(ts_grammar_cpp "${_nm}/tree-sitter-cpp/src")
quillspan_add_grammar(ts_grammar_javascript "${_nm}/tree-sitter-javascript/src")
quillspan_add_grammar(ts_grammar_typescript "${_nm}/tree-sitter-typescript/typescript/src")
quillspan_add_grammar(ts_grammar_tsx "${_nm}/tree-sitter-typescript/tsx/src")
quillspan_add_grammar(ts_grammar_bash "${_nm}/tree-sitter-bash/src")
quillspan_add_grammar(ts_grammar_powershell "${_nm}/tree-sitter-powershell/src")
quillspan_add_grammar(ts_grammar_yaml "${_nm}/@tree-sitter-grammars/tree-sitter-yaml/src")
# The YAML scanner's serialize overruns the library's state buffer on deep indentation; its
# definition is renamed and replaced by a wrapper that keeps the state within the buffer.
set_source_files_properties("${_nm}/@tree-sitter-grammars/tree-sitter-yaml/src/scanner.c"
  PROPERTIES COMPILE_DEFINITIONS
  "tree_sitter_yaml_external_scanner_serialize=quillspan_yaml_scanner_serialize_unbounded")
target_sources(ts_grammar_yaml PRIVATE "${PROJECT_SOURCE_DIR}/src/syntax/yaml_scanner_serialize.c")
# The bash and Python scanners allocate their state with calloc and free it with free; both
# names are mapped onto functions that use the library's current allocator instead.
foreach(_scanner "${_nm}/tree-sitter-bash/src/scanner.c" "${_nm}/tree-sitter-python/src/scanner.c")
  set_source_files_properties("${_scanner}" PROPERTIES COMPILE_DEFINITIONS
    "calloc=quillspan_scanner_calloc;free=quillspan_scanner_free")
endforeach()
target_sources(tree_sitter_core PRIVATE "${PROJECT_SOURCE_DIR}/src/syntax/scanner_allocator.c")

add_library(tree_sitter_all INTERFACE)
get_property(_grammars GLOBAL PROPERTY QUILLSPAN_GRAMMARS)
target_link_libraries(tree_sitter_all INTERFACE ${_grammars} tree_sitter_core)
