// Stands in for the version source that MATLAB's mex compiles into every
// module it builds: the one definition of the version export there, stating
// the release that built the module and the API generation it targets
// (700 with -compatibleArrayDims, which defines MX_COMPAT_32; 730 otherwise).
// The release constant is not one any gateway states, so a test can tell
// which definition a module carries.
#include "matlab_version_source.hpp"

extern "C" __attribute__((visibility("default"))) void mexfilerequiredapiversion(unsigned int* built_by,
                                                                                 unsigned int* target) {
    *built_by = matlab_style::kBuiltBy;
#if defined(MX_COMPAT_32)
    *target = matlab_style::kTarget700;
#else
    *target = matlab_style::kTarget730;
#endif
}
