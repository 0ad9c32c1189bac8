#include "FileFacts.h"
