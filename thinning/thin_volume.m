%THIN_VOLUME  Thin the object of a logical 3-D array to a skeleton.
%   B = THIN_VOLUME(A) thins the object of A (its true elements) by
%   repeatedly deleting border voxels, and returns a logical array of A's
%   size that holds what remains.
%
%   The thinning runs in passes of twelve directional subiterations; each
%   deletes, all at once, the border voxels whose 3x3x3 neighbourhood
%   matches one of fixed deletion templates. Passes repeat until one deletes
%   nothing. What remains:
%      - keeps the topology of the object: as many 26-connected object parts
%        and 6-connected background parts as A, with no new holes or tunnels;
%      - keeps the end points of lines, so a line of voxels stays a line, and
%        a solid block or ball shrinks to one or two central voxels;
%      - is never more than A: voxels are only deleted;
%      - leaves the outer layer of the array (first and last row, column and
%        slice) as it is; its voxels count as ordinary neighbours.
%   The result is the same on every platform, and does not depend on the
%   number of threads or on other calls running at the same time.
%
%   Speed: the work follows the object's border, not the volume: besides
%   one read of A, a sparse volume (neurites, vessels) costs time in
%   proportion to its true elements. On large volumes the read of A and
%   each subiteration's decisions and deletions are shared among threads
%   (OpenMP's count: the OMP_NUM_THREADS environment setting; default one
%   per processor) in small parts, which each thread takes as it comes
%   free: a thread held up by other work on its processor leaves its parts
%   to the others instead of holding them up, and helpers with nothing left
%   to do sleep. A B of 64 MiB or more is allocated in huge pages (in GNU
%   Octave's .oct build too), which saves most of the cost of its first
%   touch; for the .mex build, GNU Octave started with
%
%      GLIBC_TUNABLES=glibc.malloc.hugetlb=1 octave
%
%   does the same for every large array.
%
%   Input:
%      A    logical array with exactly three dimensions (M-by-N-by-P); any
%           of them may be 0, and volumes of 2^31 elements and more work
%   Output:
%      B    logical M-by-N-by-P
%
%   Errors:
%      thin_volume:wrongInputCount
%         'This function accepts exactly 1 input argument - a binary 3D matrix!'
%      thin_volume:wrongOutputCount
%         'This function has exactly 1 output argument - a binary 3D matrix!'
%      thin_volume:not3D        'The input matrix must be 3D!'
%      thin_volume:notLogical   'The input matrix must be logical!'
%      thin_volume:outOfMemory  no memory for the lists of candidate voxels
%
%   Ctrl-C stops a long call within a fraction of a second in GNU Octave
%   (the .oct modules) and in Python. MATLAB's MEX interface has no
%   documented way for a module to see Ctrl-C, so a MEX module (MATLAB, or
%   the .mex build in Octave) finishes the call first.
%
%   Example:
%      % a solid 5x5x5 block thins to its centre voxel:
%      A = false(7, 7, 7);
%      A(2:6, 2:6, 2:6) = true;
%      B = thin_volume(A);
%      [i, j, k] = ind2sub(size(B), find(B))   % i = 4, j = 4, k = 4
%
%   An M-by-N-by-1 array has two dimensions in MATLAB and Octave (trailing
%   singleton dimensions are dropped), so it is rejected as not 3-D.
