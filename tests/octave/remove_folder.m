function remove_folder(folder)
%REMOVE_FOLDER  Remove a test's fixture folder with everything in it, without asking.
if exist('OCTAVE_VERSION', 'builtin')
  confirm_recursive_rmdir(false, 'local');  % Octave asks first otherwise
end
rmdir(folder, 's');
end
