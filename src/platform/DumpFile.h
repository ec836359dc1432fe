#pragma once
// Creating the emergency file of a document: beside it when its directory
// takes a new file, otherwise in the user's state directory. An earlier
// emergency file is never overwritten and a link planted at the name is
// never followed.

#include <string>

// Creates a new emergency file for the document `name` with the permission
// bits `mode` and returns its descriptor, open for writing. The first free
// of "<name>!", "<name>!1", "<name>!2", ... is taken; when none can be made
// beside the document, the same names after "<state>/<base>-<time stamp>"
// are tried (see StateDirectory). `dumpName` gets the file's name. Returns -1 with `error` set to
// the errno of the failure beside the document when nowhere worked.
// With `besideToo` false only the state directory is tried (after a dump
// beside the document failed part way, on a full disk).
int CreateDumpFile(const std::string& name, unsigned mode, std::string& dumpName, int& error, bool besideToo = true);
