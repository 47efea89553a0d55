#pragma once

#include <string>
#include <string_view>

// The scripts of both engines written from the one description of the
// catalogue's tables (store/tables.sql, whose head tells its annotations).
// The build runs this (pelirex-mkscripts) into CatalogueScripts.h.
namespace TableScript
{

enum class Engine { File, Server };
// The whole catalogue, or only what follows "@loans".
enum class Part { Whole, Loans };

// The script of engine for part. A description that breaks its annotations
// gives false, and error says where.
bool write(std::string_view description, Engine engine, Part part, std::string& script, std::string* error);

} // namespace TableScript
