#include "PathUtils.h"
