#include "ConverterArgs.h"
