/*
  Tolvane: upgrade of a database of version 7.5.0 or older. Every step checks whether it is
  still needed, so the script may run on any database of that age, and again after a failure.
*/

SET TERM ^ ;

/* Message titles came with 7.2. */
EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                     WHERE RDB$RELATION_NAME = 'DBFOUTEN' AND RDB$FIELD_NAME = 'TITEL')) THEN
        EXECUTE STATEMENT 'ALTER TABLE DBFOUTEN ADD TITEL VARCHAR(40)';
END^

/* The system list layouts came with 7.3. */
EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'SYSLIJST')) THEN
        EXECUTE STATEMENT 'CREATE TABLE SYSLIJST (REPORT VARCHAR(60) NOT NULL, '
            || 'VOLGNR INTEGER NOT NULL, LETTERS INTEGER, KOP VARCHAR(60), EXPRESSIE VARCHAR(255), '
            || 'VELDTYPE CHAR(1), TOTAL SMALLINT, ISBEDRAG SMALLINT, ATTRIB VARCHAR(20), '
            || 'CONSTRAINT PK_SYSLIJST PRIMARY KEY (REPORT, VOLGNR))';
END^

SET TERM ; ^

COMMIT;
