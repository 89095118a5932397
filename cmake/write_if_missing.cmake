# Copies FROM to TO only when TO does not exist yet: a file the author may
# have edited in the working folder is never replaced by the build.
if(NOT EXISTS "${TO}")
  file(COPY_FILE "${FROM}" "${TO}")
endif()
