#include "foundation/ZipException.h"
