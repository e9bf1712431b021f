%FILL_NAN  Copy of an array with every NaN replaced by a fill value.
%   Y = FILL_NAN(X, V) returns an array of the size and class of X (single
%   or double, any number of dimensions, empty included) in which every NaN
%   element of X is replaced by V, and every other element is copied bit for
%   bit: infinities, -0 and subnormal numbers are kept. Every NaN counts,
%   whatever its sign or payload, quiet or signalling.
%
%   V is the first element of a real numeric or logical array, converted to
%   the class of X as assignment would convert it (a double V is rounded to
%   single for single X; integers and logicals convert by value). A V of the
%   class of X keeps its own bits, so a NaN V leaves NaN with V's bits: the
%   only NaNs in Y are copies of V, none of X's NaNs passes through. V
%   may be empty when X holds no NaN.
%
%   From 4 MiB of X on, the copy is shared by the calling thread and helper threads, which sleep
%   between calls. Their number is OpenMP's count (the OMP_NUM_THREADS
%   environment setting; default one per processor); the caller never
%   waits for a helper that has not started, so other work on the machine
%   slows the call no more than it slows one thread. The result does not
%   depend on the number of threads.
%
%   Ctrl-C stops a long call within a fraction of a second in GNU Octave
%   (the .oct modules) and in Python. MATLAB's MEX interface has no
%   documented way for a module to see Ctrl-C, so a MEX module (MATLAB, or
%   the .mex build in Octave) finishes the call first.
%
%   Errors:
%      fill_nan:wrongInputCount   'Two input required.'
%      fill_nan:wrongOutputCount  'One output required.'
%      data:TypeError             X is neither single nor double
%      fill_nan:notReal           X is complex or sparse
%      fill_nan:badFill           V is not real numeric or logical (char,
%                                 cell, struct, complex, sparse)
%      fill_nan:emptyFill         V is empty but X holds NaN
%
%   Speed: one streaming pass at the machine's memory bandwidth.
%   On Linux a new page of memory costs a page fault at its first write, which
%   for 4 KiB pages takes longer than filling the page. The function asks for
%   huge pages for its own large results (from 64 MiB on, also in GNU
%   Octave's .oct build), but GNU Octave allocates every other array
%   (including the copy it makes of a MEX function's result) in 4 KiB pages
%   unless it is started with the environment setting
%
%      GLIBC_TUNABLES=glibc.malloc.hugetlb=1 octave
%
%   which lets the C library use transparent huge pages for large arrays and
%   makes Octave's own array operations several times faster.
%
%   Example:
%      y = fill_nan([1 NaN 3], 0)            % [1 0 3]
%      y = fill_nan(single([NaN 2]), 0.1)    % single([0.1 2])
%
%   See also ISNAN, PAIRWISE_OFFSETS.
