/*
 * Short names of the services' functions, for the programs that ask for
 * them.
 *
 * The services' headers declare every C function under its real, exported
 * name, which carries the prefix fyrenv_ (fyrenv_reportError,
 * fyrenv_getUnit, fyrenv_kelAnnul ...): an application's own reportError
 * or toUpper never meets ours, at link time or in its source. Including a
 * header defines no macro on a word without that prefix.
 *
 * The headers' comments call the functions by their short names. A
 * program that wants to write those defines FYRENV_SHORT_NAMES before it
 * includes any of the headers (or with -DFYRENV_SHORT_NAMES); each short
 * name is then a macro for the prefixed one, as CFITSIO's longnam.h maps
 * its long names:
 *     #define FYRENV_SHORT_NAMES
 *     #include <fyr.h>
 *     ...  flushErrors(&status);   (calls fyrenv_flushErrors)
 * The services and fyr itself are built that way. A new function of a
 * service's header gets its line here.
 *
 * The Fortran entry points of the error service (FLUSHERRORS ...) keep the
 * names that Fortran callers write.
 */
#if defined(FYRENV_SHORT_NAMES) && !defined(FYRENV_NAMES_H)
#define FYRENV_NAMES_H

/* errors.h: error and message service */
#define reportError fyrenv_reportError
#define markErrors fyrenv_markErrors
#define releaseErrors fyrenv_releaseErrors
#define beginErrorContext fyrenv_beginErrorContext
#define endErrorContext fyrenv_endErrorContext
#define annulErrors fyrenv_annulErrors
#define flushErrors fyrenv_flushErrors
#define setToken fyrenv_setToken
#define setTokenInt fyrenv_setTokenInt
#define loadMessage fyrenv_loadMessage
#define outputMessage fyrenv_outputMessage
#define outputMessageIf fyrenv_outputMessageIf
#define outputBlank fyrenv_outputBlank
#define outputTexts fyrenv_outputTexts
#define setMessageFilter fyrenv_setMessageFilter
#define messageFilter fyrenv_messageFilter
#define pendingErrorCount fyrenv_pendingErrorCount
#define pendingErrorName fyrenv_pendingErrorName
#define pendingErrorText fyrenv_pendingErrorText
#define pendingErrorStatus fyrenv_pendingErrorStatus
#define setOutputSink fyrenv_setOutputSink

/* string_helpers.h */
#define usedLength fyrenv_usedLength
#define appendString fyrenv_appendString
#define putInteger fyrenv_putInteger
#define intToString fyrenv_intToString
#define stringToInt fyrenv_stringToInt
#define lastOccurrence fyrenv_lastOccurrence
#define ordinalSuffix fyrenv_ordinalSuffix
#define toUpper fyrenv_toUpper
#define toLower fyrenv_toLower
#define removeBlanks fyrenv_removeBlanks

/* units.h: unit allocator */
#define getUnit fyrenv_getUnit
#define releaseUnit fyrenv_releaseUnit
#define unitOfFile fyrenv_unitOfFile
#define releaseFileUnit fyrenv_releaseFileUnit
#define placeFileUnit fyrenv_placeFileUnit

/* memory_service.h: memory service */
#define allocateMemory fyrenv_allocateMemory
#define allocateIntegers fyrenv_allocateIntegers
#define freeMemory fyrenv_freeMemory
#define blockAddress fyrenv_blockAddress
#define blocksInUse fyrenv_blocksInUse
#define removeFile fyrenv_removeFile

/* files.h */
#define fileExists fyrenv_fileExists

/* bridge.h: language bridge */
#define bridgeLock fyrenv_bridgeLock
#define bridgeUnlock fyrenv_bridgeUnlock
#define bridgeCharArgument fyrenv_bridgeCharArgument
#define bridgeFreeCharArgument fyrenv_bridgeFreeCharArgument

/* params.h: parameter service */
#define setParameterArguments fyrenv_setParameterArguments
#define isParameterWord fyrenv_isParameterWord
#define parameterCanPrompt fyrenv_parameterCanPrompt
#define declareParameter fyrenv_declareParameter
#define setParameter fyrenv_setParameter
#define getParameterString fyrenv_getParameterString
#define cancelParameter fyrenv_cancelParameter
#define findParameter fyrenv_findParameter
#define parameterFileName fyrenv_parameterFileName
#define clearParameters fyrenv_clearParameters

/* kel.h: Kel object library */
#define kelGetStatusPtr fyrenv_kelGetStatusPtr
#define kelBegin fyrenv_kelBegin
#define kelEnd fyrenv_kelEnd
#define kelExport fyrenv_kelExport
#define kelAnnul fyrenv_kelAnnul
#define kelIsValid fyrenv_kelIsValid
#define kelObjectCount fyrenv_kelObjectCount
#define kelLock fyrenv_kelLock
#define kelUnlock fyrenv_kelUnlock
#define kelClassName fyrenv_kelClassName
#define kelP2I fyrenv_kelP2I
#define kelI2P fyrenv_kelI2P
#define kelFitsChan fyrenv_kelFitsChan
#define kelEmptyFits fyrenv_kelEmptyFits
#define kelReserveFits fyrenv_kelReserveFits
#define kelPutFits fyrenv_kelPutFits
#define kelLoadFits fyrenv_kelLoadFits
#define kelGetCards fyrenv_kelGetCards
#define kelClear fyrenv_kelClear
#define kelFindFits fyrenv_kelFindFits
#define kelDelFits fyrenv_kelDelFits
#define kelPurgeFits fyrenv_kelPurgeFits
#define kelGetFitsI fyrenv_kelGetFitsI
#define kelGetFitsS fyrenv_kelGetFitsS
#define kelGetFitsK fyrenv_kelGetFitsK
#define kelGetFitsD fyrenv_kelGetFitsD
#define kelGetFitsL fyrenv_kelGetFitsL
#define kelGetFitsCD fyrenv_kelGetFitsCD
#define kelSetFitsI fyrenv_kelSetFitsI
#define kelSetFitsK fyrenv_kelSetFitsK
#define kelSetFitsD fyrenv_kelSetFitsD
#define kelSetFitsL fyrenv_kelSetFitsL
#define kelSetFitsCD fyrenv_kelSetFitsCD
#define kelSetFitsS fyrenv_kelSetFitsS
#define kelRead fyrenv_kelRead
#define kelGetCard fyrenv_kelGetCard
#define kelSetCard fyrenv_kelSetCard
#define kelNCard fyrenv_kelNCard
#define kelFitsTable fyrenv_kelFitsTable
#define kelGetTableHeader fyrenv_kelGetTableHeader
#define kelGetI fyrenv_kelGetI
#define kelColumnName fyrenv_kelColumnName
#define kelColumnUnit fyrenv_kelColumnUnit
#define kelColumnSize fyrenv_kelColumnSize
#define kelGetColumnData fyrenv_kelGetColumnData
#define kelPutColumnData fyrenv_kelPutColumnData
#define kelNewColumnData fyrenv_kelNewColumnData
#define kelPutNewColumnData fyrenv_kelPutNewColumnData
#define kelFreeNewColumnData fyrenv_kelFreeNewColumnData
#define kelHoldColumns fyrenv_kelHoldColumns
#define kelReleaseColumns fyrenv_kelReleaseColumns
#define kelAddColumn fyrenv_kelAddColumn
#define kelSetTableHeader fyrenv_kelSetTableHeader
#define kelSetTableCard fyrenv_kelSetTableCard
#define kelDelTableCard fyrenv_kelDelTableCard
#define kelAddVariableColumn fyrenv_kelAddVariableColumn
#define kelPutVariableRows fyrenv_kelPutVariableRows
#define kelNewVariableRows fyrenv_kelNewVariableRows
#define kelNewVariableElements fyrenv_kelNewVariableElements
#define kelRowLength fyrenv_kelRowLength
#define kelGetRowData fyrenv_kelGetRowData
#define kelHeldVariableRows fyrenv_kelHeldVariableRows
#define kelKeyMap fyrenv_kelKeyMap
#define kelMapSize fyrenv_kelMapSize
#define kelMapKey fyrenv_kelMapKey
#define kelMapHasKey fyrenv_kelMapHasKey
#define kelMapLength fyrenv_kelMapLength
#define kelMapType fyrenv_kelMapType
#define kelMapPut0I fyrenv_kelMapPut0I
#define kelMapPut0D fyrenv_kelMapPut0D
#define kelMapPut0C fyrenv_kelMapPut0C
#define kelMapPut0A fyrenv_kelMapPut0A
#define kelMapPut1I fyrenv_kelMapPut1I
#define kelMapPut1D fyrenv_kelMapPut1D
#define kelMapPut1C fyrenv_kelMapPut1C
#define kelMapGet0I fyrenv_kelMapGet0I
#define kelMapGet0D fyrenv_kelMapGet0D
#define kelMapGet0C fyrenv_kelMapGet0C
#define kelMapGet0A fyrenv_kelMapGet0A
#define kelMapGet1I fyrenv_kelMapGet1I
#define kelMapGet1D fyrenv_kelMapGet1D
#define kelMapPut0K fyrenv_kelMapPut0K
#define kelMapPut0L fyrenv_kelMapPut0L
#define kelMapPut1K fyrenv_kelMapPut1K
#define kelMapGet0K fyrenv_kelMapGet0K
#define kelMapGet0L fyrenv_kelMapGet0L
#define kelMapGet1K fyrenv_kelMapGet1K
#define kelWcsGetC fyrenv_kelWcsGetC
#define kelWcsGetD fyrenv_kelWcsGetD
#define kelWcsNAxis fyrenv_kelWcsNAxis
#define kelWcsAlternate fyrenv_kelWcsAlternate

/* history.h: dataset history service */
#define historyOpen fyrenv_historyOpen
#define historyClose fyrenv_historyClose
#define historyAddRecord fyrenv_historyAddRecord
#define historyAddText fyrenv_historyAddText
#define historyInfo fyrenv_historyInfo
#define historyRecordCount fyrenv_historyRecordCount
#define historyOutput fyrenv_historyOutput

/* vox.h: Vox provenance library */
#define voxNewProv fyrenv_voxNewProv
#define voxAddAncestor fyrenv_voxAddAncestor
#define voxSetParents fyrenv_voxSetParents
#define voxSetMore fyrenv_voxSetMore
#define voxCountProv fyrenv_voxCountProv
#define voxFormatProv fyrenv_voxFormatProv
#define voxCopyProv fyrenv_voxCopyProv
#define voxGetProv fyrenv_voxGetProv
#define voxRootProv fyrenv_voxRootProv
#define voxFreeProv fyrenv_voxFreeProv

#endif
