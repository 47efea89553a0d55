// Build step: writes the scripts of the catalogue's tables, for the file and
// for a server, from their one description (tables.sql) into a header.
#include "store/TableScript.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace
{

// One constant of the header: name becomes its C++ identifier, while engine and part choose which
// script TableScript::write() produces for it.
struct Script {
    const char* name;
    TableScript::Engine engine;
    TableScript::Part part;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: pelirex-mkscripts tables.sql CatalogueTables.h\n";
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    std::stringstream description;
    // Inserting a stream buffer that yields no character sets the fail bit, so an empty
    // description is refused here just like one that cannot be opened.
    if (!input.is_open() || !(description << input.rdbuf())) {
        std::cerr << "pelirex-mkscripts: " << argv[1] << " cannot be read\n";
        return 1;
    }
    using enum TableScript::Engine;
    using enum TableScript::Part;
    const Script scripts[] = {{"schema", File, Whole},
                              {"loans", File, Loans},
                              {"serverSchema", Server, Whole},
                              {"serverLoans", Server, Loans}};
    // The whole header is gathered in memory first: a description that fails on any of the four
    // scripts returns before the output file is opened, which would truncate it.
    std::ostringstream header;
    header << "#pragma once\n\n// Written by the build from store/tables.sql: edit that file instead.\n"
              "namespace catalogue_scripts {\n";
    for (const Script& script : scripts) {
        std::string text;
        std::string error;
        if (!TableScript::write(description.str(), script.engine, script.part, text, &error)) {
            std::cerr << argv[1] << ": " << error << '\n';
            return 1;
        }
        // A raw string keeps the quotes and line breaks of the SQL as they are. Its delimiter must
        // not occur in the text: a closing parenthesis followed by pelirex_sql and a quote would
        // end the literal early.
        header << "inline constexpr const char* " << script.name << " = R\"pelirex_sql(" << text
               << ")pelirex_sql\";\n";
    }
    header << "// The description itself.\ninline constexpr const char* tables = R\"pelirex_sql("
           << description.str() << ")pelirex_sql\";\n} // namespace catalogue_scripts\n";
    std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
    output << header.str();
    // A failed open leaves the stream in error too, so this one test covers opening and writing.
    // Flushing now matters because the destructor would drop a late error, such as a full disk,
    // and the build would go on with a cut header.
    if (!output.flush()) {
        std::cerr << "pelirex-mkscripts: " << argv[2] << " cannot be written\n";
        return 1;
    }
    return 0;
}
