# Writes OUTPUT, a C++ file defining NAMESPACE::NAME as the bytes of the
# text file INPUT followed by a zero, each byte escaped so that any text
# goes through:
#   cmake -DINPUT=in.py -DOUTPUT=out.cpp -DNAMESPACE=tv -DNAME=source -P embed_text.cmake
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
# Adjacent literals, 16 bytes a line.
string(REPEAT "\\\\x[0-9a-f][0-9a-f]" 16 line_pattern)
string(REGEX REPLACE "(${line_pattern})" "\\1\n" lines "${escaped}")
string(REPLACE "\n" "\"\n    \"" lines "${lines}")
get_filename_component(input_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
     "// Made from ${input_name} when the program is built; edit that file instead.\n"
     "namespace ${NAMESPACE} {\n"
     "extern const char ${NAME}[];\n"
     "const char ${NAME}[] =\n    \"${lines}\";\n"
     "}  // namespace ${NAMESPACE}\n")
# Unchanged text leaves the file as it is, so nothing rebuilds.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
