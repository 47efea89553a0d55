#pragma once

#include "app/MainListAccess.h"
class frmcopie {
public:
    static void open(MainListAccess&);
};
