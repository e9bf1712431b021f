%TIFF_STACK_DIMS  Height, width and slice count of a multi-page TIFF file.
%   S = TIFF_STACK_DIMS(PATH) returns S = [height, width, slices], a 1-by-3
%   double row, without reading any pixel data. PATH is a char row vector or
%   a string scalar.
%
%   Height and width are the ImageLength and ImageWidth tags of the first
%   image directory (1 when a tag is missing). Slices is the number of image
%   directories, found by following the file's chain of directory links; it
%   is exact up to 65536 and 65536 for larger files, and a file with more
%   than 32768 directories prints 'Number of slices > 32768'. When the first
%   directory's description was written by ImageJ (it contains 'ImageJ') and
%   holds an 'images=' count from 1 to 4294967295, that count is returned
%   instead; a count of 0 or less, or a larger one, is ignored. 'images=' is
%   taken only where a line of the description starts (at its start or
%   after CR, LF or CR LF), as ImageJ writes and reads its key=value pairs,
%   one per line; after a blank or a tab it is part of a value, as inside
%   another key. ImageJ writes no count for a single image, so a unit typed
%   as 'unit=ImageJ images=7' leaves the directory count. The count is of
%   directories or images, not channels: a single 48-bit RGB image (which
%   ImageJ shows as a composite of three channels) is 1 slice.
%
%   PATH must name a regular file: a folder, a FIFO or a device is refused
%   at once (never waited on). The file is opened once and read, never
%   mapped, so a file that another program rewrites meanwhile gives a count
%   or an error, not a crash.
%
%   A PATH that holds '~' anywhere is expanded first, and only then:
%      '~' or '~/...' at the start     your home folder (HOME, or your
%                                     account's entry when HOME is not set)
%      '~user' or '~user/...'         that user's home folder
%      $NAME or ${NAME}, anywhere     the value of the environment variable
%                                     NAME (letters, digits and '_', not
%                                     starting with a digit)
%   Everything else stays as it is: a '~' further on, blanks, quotes,
%   parentheses, '*' and '?', and a '$' that starts no name ('$1', '$$').
%   Nothing in a path runs a command or changes the environment: '$(...)'
%   and any ${...} other than a plain name are refused. A PATH without '~'
%   is used exactly as given, '$' included, so to open a file whose name
%   holds '$' write the path without '~' (for example with
%   fullfile(getenv('HOME'), ...)).
%
%   On Windows the rules are Windows' own: '~' at the start (up to the first
%   '/' or '\') is USERPROFILE (or HOMEDRIVE followed by HOMEPATH), %NAME%
%   anywhere is the environment variable NAME (letters, digits, '_', '(' and
%   ')', not starting with a digit; any case), '~user' is refused, and '$'
%   and a '%' that starts no such name are plain text.
%
%   Errors (all with the identifier 'tiff:inputError'):
%      'Function only accepts one input argument'   no input, or more than
%                                                   one (reported after the
%                                                   first has been opened)
%      'The first argument must be a string'        PATH is not text
%      'File "<path>" cannot be opened'             missing, not a regular
%                                                   file or not a TIFF file;
%                                                   shows the expanded path
%      'Path "<path>" cannot be expanded: ...'      an unknown user, an unset
%                                                   variable, or a form that
%                                                   is not expanded
%
%   Example:
%      % a stack of three 4-by-5 pages, written with imwrite:
%      file = [tempname() '.tif'];
%      for page = 1:3
%        imwrite(uint8(page * ones(4, 5)), file, 'WriteMode', 'append');
%      end
%      s = tiff_stack_dims(file)                % [4 5 3]
%      stack = zeros(s(1), s(2), s(3), 'uint8');
%      delete(file);
%
%   See also IMFINFO.
