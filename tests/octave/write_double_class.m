function write_double_class(folder)
%WRITE_DOUBLE_CLASS  Write an old-style class named double into FOLDER/@double.
%   Its constructor, double(), makes an object of class 'double' that is
%   neither numeric nor convertible to a double array. Once FOLDER is on the
%   path it also answers double(x) for every double x, so it belongs in a
%   child process only.
mkdir(fullfile(folder, '@double'));
file = fopen(fullfile(folder, '@double', 'double.m'), 'w');
fprintf(file, '%s\n', 'function obj = double(varargin)', '  obj = class(struct(''v'', 7), ''double'');', 'end');
fclose(file);
end
