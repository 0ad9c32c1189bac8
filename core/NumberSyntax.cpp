#include "NumberSyntax.h"
