#pragma once
// The reader of the product's NKS map file (".nksmap"): the rules that turn the product's tags
// into NKS types, sub-types and modes, written into six tables of the tags database while it is
// built (AM_TagsDatabase.h), together with the NKS kind and version of the product. The tag
// taxonomy later hands those rows to its NKS mapping (AM_Tags.h).
//
// The file is text, one rule per line; lines end at each carriage return or line feed (a CR LF
// pair counts as two line ends, so such a file numbers its lines 1, 3, 5 ...). Lines are
// trimmed; empty lines and lines starting with "/" are skipped. A line is a keyword and
// comma-separated values, each value written between quotes (its first and last character are
// dropped, whatever they are):
//   Synth                                      (or FX: the product is an instrument or effect)
//   NKSVersion=1.5                             (or NKSVersion=1.0)
//   Category, 'Bass', 'Sub', 'Bass', 'Synth'   (category, sub-category, type[, sub-type])
//   MonoCategory / PolyCategory                (the same, all four values)
//   Feature, 'Arp', 'Arpeggiated'              (instruments; effects write Application)
//   Character, 'Warm', 'Analog'
//   CategoryMode, 'Bass', 'Sub', 'Deep'
//   Type, 'Bass', ''                           (a predefined type)
//   Mode, 'Analog'                             (a predefined mode)
// Types and modes must be in the NKS lists of the file's kind and version (NKS_Taxonomy.h).
// Every problem is logged with its line number and counted; reading never stops early and never
// throws for the file's content.
//
// Thread: runs on the thread that builds the tags database.
#include <filesystem>
#include <string>
#include <vector>

#include "AM_Sqlite.h"

// Reads the NKS map file into the tables of the tags database on the connection and logs
// "nksmap file '<path>' parsed with <n> errors."; returns n. SQLite errors of setNKSKind and
// setNKSVersion are thrown.
int NKSMapping(const std::filesystem::path& nksMapPath, const AM_Sqlite::Database& connection);

// "UPDATE tagGlobals SET NKSKind=<kind>;" and "... NKSVersion=<version>;"; failures throw.
void setNKSKind(int kind, const AM_Sqlite::Database& connection);
void setNKSVersion(int version, const AM_Sqlite::Database& connection);

// The row writers, one per kind of rule. Each takes the line number, the rule's value fields
// still in their quotes, the connection and the kind and version the values are checked
// against; it writes one row and answers 0, or logs why not and answers 1.
int createTypeMap(int line, const std::vector<std::string>& fields,
                  const AM_Sqlite::Database& connection, int kind, int version, int mapType);
int createFeatureOrApplicationMap(int line, const std::vector<std::string>& fields,
                                  const AM_Sqlite::Database& connection, int kind, int version);
int createCharacterMap(int line, const std::vector<std::string>& fields,
                       const AM_Sqlite::Database& connection, int kind, int version);
int createCategoryModeMap(int line, const std::vector<std::string>& fields,
                          const AM_Sqlite::Database& connection, int kind, int version);
int addPreDefinedType(int line, const std::vector<std::string>& fields,
                      const AM_Sqlite::Database& connection, int kind, int version);
int addPreDefinedMode(int line, const std::vector<std::string>& fields,
                      const AM_Sqlite::Database& connection, int kind, int version);
