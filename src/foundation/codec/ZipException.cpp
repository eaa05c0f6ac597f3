#include "foundation/codec/ZipException.h"
