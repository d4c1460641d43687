/*
  Tolvane: upgrade of a database older than 7.8.6, run after every restore. No database of
  that age was ever made by this program, so there is nothing to change; the script stays so
  that the restore runs every step.
*/

COMMIT;
