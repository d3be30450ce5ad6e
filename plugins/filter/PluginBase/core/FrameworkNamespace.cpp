#include "core/FrameworkNamespace.h"
