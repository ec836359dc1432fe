// Built against one layer's library with K_INCLUDE naming a header: the
// layer test expects the compiler to find no such file when the header
// belongs to a layer above, and to compile it when it belongs to one below.
#include K_INCLUDE
