#include "IniText.h"
