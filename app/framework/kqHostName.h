#pragma once
// This machine's name as the farm writes it (log-file names, error-log entries).

#include <QString>

// The farm's form of a computer name: cut before a domain part, "NoHostNameSet_<n>"
// (n from the C random generator) for an empty name or "localhost", at most 75
// characters, and the case rule: a name all in capitals becomes "Render-Node_07"-like
// (first letter and letters after '-' or '_' in capitals, "render" as "Render"), a
// name all in small letters gets a capital first letter, a mixed name stays.
QString kqFarmHostName(QString computerName);

// This machine's computer name in the farm's form.
QString lookupHostName();
