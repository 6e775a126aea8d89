#include "filtertable.h"

#include "resamplecubic.h"
#include "resamplelinear.h"
#include "sample3d.h"

// In filter order; every slot its own member.
const std::array<filterentry, filterslotcount> filtertable =
    filterslots<sample3dfamily, resamplecubicfamily<false>, resamplecubicfamily<true>,
                resamplelinearfamily<false>, resamplelinearfamily<true>>();
