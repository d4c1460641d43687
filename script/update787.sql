/*
  Tolvane: upgrade of a database older than 7.8.7. Every step checks whether it is still needed.
*/

SET TERM ^ ;

/* Settings are one row per category and field, whatever the case they were written in. */
EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'UX_INSTELLINGEN_VELD')) THEN
        EXECUTE STATEMENT 'CREATE UNIQUE INDEX UX_INSTELLINGEN_VELD ON INSTELLINGEN '
            || 'COMPUTED BY (UPPER(CATEGORIE) || ''/'' || UPPER(VELD))';
END^

SET TERM ; ^

COMMIT;
