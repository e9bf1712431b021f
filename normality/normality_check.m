%NORMALITY_CHECK  Anderson-Darling test of a sorted sample against a given normal.
%   D = NORMALITY_CHECK(X, MU, SIGMA, ALPHA, ADCASE) tests whether the sample
%   X comes from the normal distribution with mean MU and standard deviation
%   SIGMA. D is 1 when the Anderson-Darling statistic exceeds the critical
%   value for test case ADCASE at significance level ALPHA (normality is
%   rejected), and 0 otherwise.
%
%   Inputs:
%      X       real double array, in ascending order. All elements are used,
%              in storage (column-major) order; the order is neither checked
%              nor changed, so sort an unordered sample first: sort(X(:)).
%      MU      real double scalar, the mean
%      SIGMA   real double scalar, the standard deviation
%      ALPHA   real double scalar, one of the seven significance levels
%              0.25, 0.15, 0.10, 0.05, 0.025, 0.01, 0.005 (to within 1e-10)
%      ADCASE  real double scalar, the test case, truncated toward zero to an
%              integer 0 to 4 (so 4.9 means 4 and -0.5 means 0)
%   Scalars may be arrays; their first element is used.
%
%   The statistic, with F(i) the normal distribution function at X(i) and
%   n = numel(X):
%
%      A = -n - sum((2*i - 1) .* (log(F(i)) + log(1 - F(n+1-i)))) / n
%
%   ADCASE says which parameters MU and SIGMA were estimated from X itself,
%   and so which critical values apply (the tabulated cases of Stephens):
%      0  neither: the normal law is fully specified in advance
%      1  MU estimated from X, SIGMA known
%      2  SIGMA estimated from X, MU known
%      3  both estimated from X; A is multiplied by (1 + 0.75/n + 2.25/n^2)
%      4  A is multiplied by (1 + 0.6/n); this row is the one tabulated for
%         an exponential law with estimated scale, not a normal case
%   Cases 0 to 2 use A as it is. The critical values:
%
%      ADCASE  0.25   0.15   0.10   0.05   0.025  0.01   0.005
%        0     1.248  1.610  1.933  2.492  3.070  3.857  4.500
%        1     0.644  0.782  0.894  1.087  1.285  1.551  1.756
%        2     1.072  1.430  1.743  2.308  2.898  3.702  4.324
%        3     0.470  0.561  0.631  0.752  0.873  1.035  1.159
%        4     0.736  0.916  1.062  1.321  1.591  1.959  2.244
%
%   D is 1 only when A is strictly greater than the critical value. The
%   computation is done in double precision in a fixed order of operations,
%   with erf and log correctly rounded (each result is the exact value
%   rounded once to the nearest double) rather than the C library's, so A
%   and D are the same bit for bit on every platform, and any correctly
%   rounded library reproduces them. D is always 1 or 0, never NaN. Numerical conditions raise no error:
%   an empty X or a NaN gives A = NaN and D = 0; a value so far in a tail
%   that F is exactly 0 or 1 gives A = Inf and D = 1; SIGMA = 0 gives D = 1,
%   or D = 0 when some X equals MU.
%
%   Errors:
%      normality_check:wrongInputCount   'Five input required.'
%      normality_check:wrongOutputCount  'One output required.'
%      normality_check:badCase           ADCASE outside 0 to 4, or NaN:
%         'adCase' must be an integer between 0 and 4.
%      normality_check:badAlpha          ALPHA not one of the seven levels:
%         Admissible 'alpha' values: 0.25,  0.15,  0.10,  0.05,  0.025, 0.01, 0.005
%      normality_check:notRealDouble     an input is not a real double array
%      normality_check:tooFewElements    MU, SIGMA, ALPHA or ADCASE is empty
%      normality_check:tooLarge          X has 2^31 or more elements
%      normality_check:outOfMemory       no memory for the scratch (n values)
%   When both ADCASE and ALPHA are invalid, the ADCASE error is raised.
%
%   Speed: for large X (from 65536 elements on) the terms of the sum are
%   formed by the calling thread and helper threads, which sleep
%   between calls. Their number is OpenMP's count (the OMP_NUM_THREADS
%   environment setting; default one per processor); the caller never
%   waits for a helper that has not started, so other work on the machine
%   slows the call no more than it slows one thread. The terms are then
%   added in one fixed order, so A does not depend on the number of threads.
%
%   Ctrl-C stops a long call within a fraction of a second in GNU Octave
%   (the .oct modules) and in Python. MATLAB's MEX interface has no
%   documented way for a module to see Ctrl-C, so a MEX module (MATLAB, or
%   the .mex build in Octave) finishes the call first.
%
%   Example:
%      % 200 evenly spaced quantiles of N(10, 2^2), in increasing order:
%      x = 10 + 2 * sqrt(2) * erfinv(((1:200)' - 0.5) / 100 - 1);
%      d = normality_check(x, 10, 2, 0.05, 0)    % 0
%      % against a mean that is off, normality is rejected:
%      d = normality_check(x, 12, 2, 0.05, 0)    % 1
%
%   See also SORT.
