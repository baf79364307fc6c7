# Writes OUT_FILE: kelvo::sql::SqlWordsFile(name) over every WORDS_DIR/*.txt.
file(GLOB files ${WORDS_DIR}/*.txt)
list(SORT files)
set(body "")
foreach(f IN LISTS files)
    get_filename_component(n ${f} NAME_WE)
    file(READ ${f} text)
    string(APPEND body "    if (name == \"${n}\") return R\"kelvo_words(${text})kelvo_words\";\n")
endforeach()
file(WRITE ${OUT_FILE}.tmp "// Generated from src/model/sqlwords; do not edit.
#include \"KelvoSqlWords.h\"

namespace kelvo::sql {

std::string_view SqlWordsFile(std::string_view name) {
${body}    return {};
}

}  // namespace kelvo::sql
")
file(COPY_FILE ${OUT_FILE}.tmp ${OUT_FILE} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT_FILE}.tmp)
