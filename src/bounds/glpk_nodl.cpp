// Linked only with the static GLPK library. GLPK loads database drivers
// (ODBC, MySQL) for its table statements at run time through libltdl; the
// lower bounds never use tables, and no static libltdl is shipped, so these
// stand-ins say that loading is not available.
extern "C" {
int lt_dlinit() { return 1; }
int lt_dlexit() { return 0; }
void* lt_dlopen(const char*) { return nullptr; }
void* lt_dlsym(void*, const char*) { return nullptr; }
const char* lt_dlerror() { return "dynamic loading is not available"; }
int lt_dlclose(void*) { return 0; }
}
