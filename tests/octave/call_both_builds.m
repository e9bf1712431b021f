function difference = call_both_builds(oct_call, mex_call, nout)
%CALL_BOTH_BUILDS  Call a function through its .oct and its .mex; describe how the outcomes differ.
%   DIFFERENCE is '' when both calls return outputs of the same class, size
%   and bits (NaN payloads and signed zeros included), or both raise errors
%   with the same identifier; otherwise it says what each gave.
[oct_outputs, oct_error] = outcome(oct_call, nout);
[mex_outputs, mex_error] = outcome(mex_call, nout);
difference = '';
if ischar(oct_error) || ischar(mex_error)
  if ~isequal(oct_error, mex_error)
    difference = sprintf('.oct %s, .mex %s', describe(oct_error), describe(mex_error));
  end
  return;
end
for k = 1:numel(oct_outputs)
  if ~same_bits(oct_outputs{k}, mex_outputs{k})
    difference = sprintf('output %d: .oct %s %s, .mex %s %s', k, class(oct_outputs{k}), mat2str(size(oct_outputs{k})), ...
                         class(mex_outputs{k}), mat2str(size(mex_outputs{k})));
    return;
  end
end
end

% The outputs of a call, or the identifier of the error it raised.
function [outputs, identifier] = outcome(call, nout)
[outputs, err] = call_outcome(call, nout);
identifier = [];
if ~isempty(err)
  identifier = err.identifier;
end
end

function text = describe(identifier)
if ischar(identifier)
  text = ['error [' identifier ']'];
else
  text = 'a result';
end
end

function same = same_bits(a, b)
same = strcmp(class(a), class(b)) && isequal(size(a), size(b)) && issparse(a) == issparse(b);
if ~same
  return;
end
if isa(a, 'double') || isa(a, 'single')
  kind = 'uint64';
  if isa(a, 'single')
    kind = 'uint32';
  end
  same = isequal(typecast(a(:), kind), typecast(b(:), kind));
else
  same = isequal(a, b);
end
end
