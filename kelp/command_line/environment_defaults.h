// The environment defaults: variables whose names begin with KELP_ switch
// flags on or fill parameters that the command line left empty.
#pragma once

// Applies the 30 variables to the process-wide parameter store, in table
// order: a flag variable counts only when its value is exactly "1"; a value
// variable fills its parameter when the value is not empty and the
// parameter reads empty. KELP_PASSWD is then removed from the environment,
// so that no process the tool starts sees the password.
void readEnvironmentDefaults();
