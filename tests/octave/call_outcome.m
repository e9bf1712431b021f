function [outputs, err] = call_outcome(call, nout)
%CALL_OUTCOME  Call CALL() for NOUT outputs; the outputs, or the error it raised.
%   ERR is empty when the call returned.
outputs = cell(1, nout);
err = [];
try
  if nout == 0
    call();
  else
    [outputs{:}] = call();
  end
catch caught
  err = caught;
end
end
