#pragma once
// libcurl's memory, wiped whenever libcurl lets a block go. libcurl keeps copies of the
// login (the password option, the URL it parses, the PASS command it sends) and frees
// them without overwriting them; with these memory functions no block it frees or moves
// keeps what it held.

// libcurl's global initialisation (CURL_GLOBAL_DEFAULT) with memory functions that zero
// every block before it is freed, and the old block when one is moved to a larger one.
// They take effect when this is the process's first initialisation of libcurl (libcurl
// keeps the functions of its first); each call is matched by a curl_global_cleanup.
// SIGPIPE is ignored from then on, in the whole process.
bool kqFtpCurlGlobalInit();
