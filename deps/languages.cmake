# The languages built in, for deps/CMakeLists.txt and deps/library.
# One row per language: its name in k, the directory of its parser.c (and
# scanner.c when it has one) and its highlight queries, the general ones
# first: for one node a later pattern wins over an earlier one.
set(languages
  "c tree-sitter-c/src tree-sitter-c/queries/highlights.scm"
  "cpp tree-sitter-cpp/src tree-sitter-c/queries/highlights.scm tree-sitter-cpp/queries/highlights.scm"
  "python tree-sitter-python/src tree-sitter-python/queries/highlights.scm"
  "bash tree-sitter-bash/src tree-sitter-bash/queries/highlights.scm"
  "json tree-sitter-json/src tree-sitter-json/queries/highlights.scm"
  "javascript tree-sitter-javascript/src tree-sitter-javascript/queries/highlights.scm tree-sitter-javascript/queries/highlights-jsx.scm tree-sitter-javascript/queries/highlights-params.scm"
  "typescript tree-sitter-typescript/typescript/src tree-sitter-javascript/queries/highlights.scm tree-sitter-typescript/queries/highlights.scm"
  "tsx tree-sitter-typescript/tsx/src tree-sitter-javascript/queries/highlights.scm tree-sitter-javascript/queries/highlights-jsx.scm tree-sitter-typescript/queries/highlights.scm"
  "go tree-sitter-go/src tree-sitter-go/queries/highlights.scm"
  "rust tree-sitter-rust/src tree-sitter-rust/queries/highlights.scm"
  "java tree-sitter-java/src tree-sitter-java/queries/highlights.scm"
  "html tree-sitter-html/src tree-sitter-html/queries/highlights.scm"
  "css tree-sitter-css/src tree-sitter-css/queries/highlights.scm"
  "yaml tree-sitter-yaml/src tree-sitter-yaml/queries/highlights.scm"
  "toml tree-sitter-toml/src tree-sitter-toml/queries/highlights.scm"
  "markdown tree-sitter-markdown/tree-sitter-markdown/src tree-sitter-markdown/tree-sitter-markdown/queries/highlights.scm"
  "markdown_inline tree-sitter-markdown/tree-sitter-markdown-inline/src tree-sitter-markdown/tree-sitter-markdown-inline/queries/highlights.scm"
  "lua tree-sitter-lua/src tree-sitter-lua/queries/highlights.scm")
