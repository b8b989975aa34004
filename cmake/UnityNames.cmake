# The names a C++ source file keeps to itself: names declared in its anonymous namespace, `static`
# functions and variables at namespace scope, and the macros it defines (and does not undefine).
# In a unity build these meet the other files of the batch (UnityBuild.cmake). The names are read
# from the layout .clang-format gives the code: a file-local declaration starts at the first
# column inside `namespace {` ... `} // namespace`.

# Names that are meant to be overloaded across files: GoogleTest finds PrintTo by the printed
# type, and operators are chosen by their operands.
set(LUMENVALE_OVERLOADED_BY_DESIGN PrintTo)

# The file-local names of one source file, in the variable named by `out`.
function(lumenvale_file_local_names path out)
  set(identifier "[A-Za-z_][A-Za-z0-9_]*")
  # One list entry per line. List entries may hold no `;` and no unbalanced brackets: the
  # declarations are read with `;` as `@` and brackets as parentheses.
  file(READ "${path}" text)
  string(REPLACE ";" "@" text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\\\n" " " text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(names "")
  set(stack "")          # one entry per open namespace: "anon" or "named"
  set(in_comment FALSE)  # inside /* ... */
  set(raw_end "")        # inside a raw string literal: the text that ends it
  foreach(line IN LISTS lines)
    if(raw_end)
      string(FIND "${line}" "${raw_end}" at)
      if(at GREATER_EQUAL 0)
        set(raw_end "")
      endif()
      continue()
    endif()
    if(in_comment)
      string(FIND "${line}" "*/" at)
      if(at GREATER_EQUAL 0)
        set(in_comment FALSE)
      endif()
      continue()
    endif()
    # A raw string or block comment left open on this line hides the lines after it.
    if(line MATCHES "R\"([^(\" ]*)\\(" AND NOT line MATCHES "\\)${CMAKE_MATCH_1}\"")
      set(raw_end ")${CMAKE_MATCH_1}\"")
    elseif(line MATCHES "^[^\"]*/\\*" AND NOT line MATCHES "\\*/")
      set(in_comment TRUE)
    endif()
    if(line MATCHES "^namespace {")
      list(APPEND stack anon)
      continue()
    elseif(line MATCHES "^namespace ${identifier}( *:: *${identifier})* {")
      list(APPEND stack named)
      continue()
    elseif(line MATCHES "^} // namespace")
      if(stack)
        list(POP_BACK stack)
      endif()
      continue()
    endif()
    if(line MATCHES "^#[ ]*define[ ]+(${identifier})")
      list(APPEND names "${CMAKE_MATCH_1}")
      continue()
    elseif(line MATCHES "^#[ ]*undef[ ]+(${identifier})")
      list(REMOVE_ITEM names "${CMAKE_MATCH_1}")
      continue()
    endif()
    # Only declarations at the first column are at namespace scope; an attribute ([[...]], read
    # as ((...))) may lead them.
    string(REGEX REPLACE "^\\(\\([^)]*\\)\\) *" "" line "${line}")
    if(NOT line MATCHES "^[A-Za-z_]")
      continue()
    endif()
    set(local FALSE)
    if("anon" IN_LIST stack)
      set(local TRUE)
    elseif(line MATCHES "^static ")
      set(local TRUE)
    endif()
    if(NOT local)
      continue()
    endif()
    # The declaration without its template head, storage and specifiers.
    string(REGEX REPLACE "^template <[^;{(]*> " "" decl "${line}")
    string(REGEX REPLACE "^(__attribute__\\(\\([^)]*(\\([^)]*\\))?[^)]*\\)\\) )+" "" decl "${decl}")
    string(REGEX REPLACE "^((static|inline|constexpr|constinit|const|extern|thread_local|volatile) )+" ""
           decl "${decl}")
    if(decl MATCHES "^template ")
      continue() # a template head of its own; the declaration follows on the next line
    elseif(decl MATCHES "^(enum class|enum struct|class|struct|union|enum) (${identifier})")
      set(name "${CMAKE_MATCH_2}")
    elseif(decl MATCHES "^using (${identifier}) =")
      set(name "${CMAKE_MATCH_1}")
    elseif(decl MATCHES "^(using|typedef|namespace|public|private|protected|return|friend) ")
      continue()
    elseif(decl MATCHES "^[A-Z_][A-Z0-9_]*\\(")
      continue() # a macro such as TEST(...) or Q_DECLARE_METATYPE(...)
    elseif(decl MATCHES "operator")
      continue()
    else()
      # The name is the last identifier before the parameter list, the initialiser or the end.
      string(REGEX REPLACE "[=({@(].*$" "" head "${decl}")
      string(REGEX MATCH "(${identifier})[ ]*$" name "${head}")
      string(STRIP "${name}" name)
      if(name STREQUAL "")
        continue()
      endif()
    endif()
    if(NOT name IN_LIST LUMENVALE_OVERLOADED_BY_DESIGN)
      list(APPEND names "${name}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()
